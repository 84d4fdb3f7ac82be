// Start-up checks of the program: the balloon preference and libcrypto's providers.
#pragma once

// The user's "EnableBalloonTips" preference: true unless the value is there and reads as zero.
bool readBalloonPreference();

// Loads libcrypto's default and legacy providers, so that PKCS#12 stores made with the old
// algorithms (RC2-40, 3DES) still open. The program runs on without the legacy one.
void loadCryptoProviders();
