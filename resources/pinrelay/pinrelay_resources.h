// Resource ids of pinrelay, shared by pinrelay.rc and the program. String ids are a language
// base (200 English, 400 Japanese) plus an offset (pinrelay/pinrelay_dialog.h).
#define IDD_PINRELAY 103
#define IDI_PINRELAY_SMALL 108
#define IDI_PINRELAY 129
#define IDC_PINRELAY_CODE 1003
#define IDC_PINRELAY_PIN 1006
#define IDC_PINRELAY_KEYIN 1008
