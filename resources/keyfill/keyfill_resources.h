// Resource ids of keyfill, shared by the .rc and the shells.
#pragma once

#define IDD_KEYFILL_PANEL 103
#define IDI_KEYFILL 107
#define IDI_KEYFILL_SMALL 108
#define IDC_KEYFILL_PIN 1003
#define IDC_KEYFILL_DATA 1004
#define IDM_KEYFILL_EXIT 105
#define IDM_KEYFILL_OUTPUT 160
