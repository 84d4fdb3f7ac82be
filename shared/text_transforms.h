// In-place text transforms of the message field and the passphrase: UTF-8 decoding, blanks, percent coding.
#pragma once

enum Utf8DecodeError {
    kUtf8BadFirstByte = -2,
    kUtf8BadContinuation = -3,
    kUtf8Overlong = -4,
};

// Decodes one UTF-8 sequence at `text` into *codePoint (when not null). Returns its length (1 to 4),
// 0 at the NUL or for a null text, or a negative Utf8DecodeError; after an error *codePoint keeps
// its old value.
int utf8Decode(const char* text, int* codePoint);

// Trim leading and trailing blanks and turn each inner run into one space, in place; new length.
int normalizeBlanksAnsi(char* text);   // code page 1252 text
int normalizeBlanksUtf8(char* text);   // UTF-8 text

// Deletes every blank character of a UTF-8 string in place; new length.
int removeBlanks(char* text);

// Percent-encodes `input` into `output` (room for 3 bytes per input byte plus the NUL);
// returns a pointer to the NUL written at the end, or null when either pointer is null.
char* urlEncode(char* output, const char* input);

// Replaces each "%" and two hexadecimal digits by the byte they name, in place; new length,
// counting NUL bytes the decoding produced.
int urlDecode(char* text);
