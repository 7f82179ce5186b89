// Resource ids of the desktop's test dialog, shared by its .rc and its procedure.
#pragma once

#define IDD_TEST_DIALOG 101
#define IDI_TEST 108
#define IDC_TEST_PIN 1001
#define IDC_TEST_RESULT 1002
#define IDC_TEST_LIST 1003
#define IDC_TEST_DISABLED 1004
#define IDC_TEST_HIDDEN 1005
#define IDC_TEST_KEYS 1006
#define IDM_TEST_SHOW 160
#define IDM_TEST_EXIT 105
#define IDS_TEST_TITLE 200
#define IDS_TEST_SHOW 201
