// The input-error balloon: a warning tooltip on a field, removed by the next key press or click.
#pragma once

#include <windows.h>

// Points at `control` with the balloon (a rectangular tip when balloon tips are off) and focuses it.
void showInputBalloon(HWND control);
// Removes the balloon and its hooks, if any.
void dismissInputBalloon();

LRESULT CALLBACK balloonKeyboardProc(int code, WPARAM virtualKey, LPARAM keyFlags);
LRESULT CALLBACK balloonMouseProc(int code, WPARAM mouseMessage, LPARAM mouseInfo);

extern HWND g_balloonTip;
extern HHOOK g_balloonKeyboardHook;
extern HHOOK g_balloonMouseHook;
