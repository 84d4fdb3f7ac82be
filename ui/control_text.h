// Moving text between a control and an AutoBuff.
#pragma once

#include <windows.h>

class AutoBuff;

// The control's text into `buffer` (empty when it does not fit the buffer's limit); always true.
bool getWindowTextInto(HWND control, AutoBuff& buffer);
// The control's text from `buffer`, up to its first NUL; false only for a null control.
bool setWindowTextFrom(HWND control, const AutoBuff& buffer);
