// Conversion of a buffer between the active code page and UTF-8.
#pragma once

class AutoBuff;

// Converts `buffer` in place, towards UTF-8 when `toUtf8`, else back to the active code page.
// True when it holds a non-empty text afterwards, or when the active code page is UTF-8.
bool convertCodePage(AutoBuff& buffer, bool toUtf8);
