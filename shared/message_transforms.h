// The message field's text tools: remove blanks, URL encode, URL decode, on text in the active code page.
#pragma once

class AutoBuff;

void messageRemoveBlanks(AutoBuff& buffer);
void messageUrlEncode(AutoBuff& buffer);
void messageUrlDecode(AutoBuff& buffer);
