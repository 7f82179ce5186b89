// Resource ids of TvSignal2, shared by the .rc and the program.
#pragma once

#define IDD_SIGNAL_ABOUT 103
#define IDM_SIGNAL_ABOUT 104
#define IDM_SIGNAL_EXIT 105
#define IDI_SIGNAL 107
#define IDI_SIGNAL_SMALL 108
#define IDC_SIGNAL_MENU 109
