/* Resource ids of Quillmark: dialogs, their controls, the system menu command, icons and bitmaps. */
#ifndef QUILLMARK_RESOURCE_H
#define QUILLMARK_RESOURCE_H

/* Plain #defines only: this header is read by the C++ compiler and by windres. */

#ifndef IDC_STATIC
#define IDC_STATIC                  (-1)
#endif

/* Dialog templates */
#define IDD_MAIN                    110
#define IDD_ABOUT                   120

/* System menu command of the main dialog ("&About ..."); its low four bits are 0 */
#define IDM_ABOUT                   16

/* Icon groups */
#define IDI_PROGRAM                 131     /* the program icon */
#define IDI_KEYS_MATCH              132     /* public key matches the private one */
#define IDI_KEYS_DIFFER             133     /* public key differs from the private one */

/* Bitmaps */
#define IDB_ABOUT_LOGO              140     /* 150x41, 32-bit: logo and name, About dialog */
#define IDB_DROP_KEYS               141     /* 76x38, 32-bit: key and certificate beside the drop hint, main dialog */

/* Main dialog controls (IDD_MAIN) */
#define IDC_CLEAR_KEYS              1009
#define IDC_PASSPHRASE              1010
#define IDC_SHOW_PASSPHRASE         1011
#define IDC_PRIVATE_NAME            1012
#define IDC_PRIVATE_PATH            1013
#define IDC_PRIVATE_TYPE            1014
#define IDC_PRIVATE_FINGERPRINT     1015
#define IDC_PUBLIC_NAME             1016
#define IDC_KEY_MISMATCH            1017
#define IDC_PUBLIC_PATH             1018
#define IDC_PUBLIC_TYPE             1019
#define IDC_PUBLIC_FINGERPRINT      1020
#define IDC_MODE_DATA               1021
#define IDC_MODE_FILE               1022
#define IDC_MESSAGE                 1023
#define IDC_REMOVE_BLANKS           1025
#define IDC_URL_ENCODE              1026
#define IDC_URL_DECODE              1027
#define IDC_CLEAR_MESSAGE           1028
#define IDC_SIGNATURE               1029
#define IDC_ENCODING_B64            1030
#define IDC_ENCODING_HEX            1031
#define IDC_DIGEST                  1032
#define IDC_PADDING                 1033
#define IDC_SIGN                    1034
#define IDC_VERIFY                  1035
#define IDC_ICON_MATCH              1040
#define IDC_ICON_MISMATCH           1041
#define IDC_CLEAN_SIGNATURE         1042

/* About dialog controls (IDD_ABOUT) */
#define IDC_ABOUT_ICON              131     /* the icon control carries the icon's own id */
#define IDC_ABOUT_LOGO              140     /* the bitmap control carries the bitmap's own id */
#define IDC_ABOUT_PRODUCT           1310
#define IDC_ABOUT_VERSION           1311
#define IDC_ABOUT_BY                1312
#define IDC_ABOUT_COMPILE           1313
#define IDC_ABOUT_TOOLKIT           1314

#endif /* QUILLMARK_RESOURCE_H */
