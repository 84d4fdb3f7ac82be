// The module instance, set first thing by WinMain.
#include "instance.h"

HINSTANCE g_hInstance;
