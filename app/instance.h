// The module instance of the program, for dialogs, icons and the version block.
#pragma once

#include <windows.h>

extern HINSTANCE g_hInstance;
