// Base64 and hexadecimal codecs for signature text.
#pragma once

class AutoBuff;

// Length of the Base64 text of `length` bytes; 0 for a negative length.
int base64EncodedSize(int length);

// Raw codecs: an output area with its capacity, an input with its length; they return the number
// of bytes or characters written (0 on failure) and add a NUL only when the capacity leaves room.
// The decoders decode in place when `input` equals `output`, or when `input` is null (the text is
// then at `output` with `capacity` characters).
int base64Encode(char* output, int capacity, const unsigned char* input, int length);
int base64Decode(unsigned char* output, int capacity, const char* input, int length);
int hexEncode(char* output, int capacity, const unsigned char* input, int length);
int hexDecode(unsigned char* output, int capacity, const char* input, int length);

// 0 to 15 for a hexadecimal digit of either case, -1 for any other character.
int hexDigitValue(int character);

// The text of `input`'s content into `output`, terminated; the text's length, or 0 with `output` empty.
int encodeBase64Into(AutoBuff& output, const AutoBuff& input);
int encodeHexInto(AutoBuff& output, const AutoBuff& input);
