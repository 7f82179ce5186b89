// Resource ids of TvWarden2, shared by the .rc and the program.
#pragma once

#define IDS_WARDEN_TITLE 103
#define IDS_WARDEN_CLASS 109
#define IDD_WARDEN_ABOUT 103
#define IDI_WARDEN 107
#define IDI_WARDEN_SMALL 108
#define IDC_WARDEN_MENU 109
#define IDC_WARDEN_ACCELERATORS 109
#define IDM_WARDEN_ABOUT 104
#define IDM_WARDEN_EXIT 105
