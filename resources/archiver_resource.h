/* Identifiers of the archive engine's dialog templates and their controls. The
   numbers are part of the program's resources and must not change. */
#ifndef VARNEL_ARCHIVER_RESOURCE_H
#define VARNEL_ARCHIVER_RESOURCE_H

#define IDD_INPUT_QUERY 101
#define IDD_PASSWORD_QUERY 102
#define IDD_QUERY_OVERWRITE 103
#define IDD_QUERY_CONTINUE 104

/* Input queries (101, 102); the buttons are IDOK and IDCANCEL. */
#define IDC_QUERY_PROMPT 100
#define IDC_QUERY_VALUE 101

/* Shared by the overwrite and continue questions. */
#define IDC_BUTTON_YES 6       /* IDYES */
#define IDC_BUTTON_CANCEL 2    /* IDCANCEL: Cancel in 103, No in 104 */
#define IDC_BUTTON_YES_TO_ALL 102

/* Overwrite question (103). */
#define IDC_OVERWRITE_NO 101
#define IDC_OVERWRITE_REPLACE_LABEL 103
#define IDC_OVERWRITE_EXISTING_NAME 104
#define IDC_OVERWRITE_EXISTING_DETAILS 105
#define IDC_OVERWRITE_WITH_LABEL 106
#define IDC_OVERWRITE_NEW_NAME 107
#define IDC_OVERWRITE_NEW_DETAILS 108

/* Continue question (104). */
#define IDC_CONTINUE_ERROR_LABEL 103
#define IDC_CONTINUE_ERROR_TEXT 104
#define IDC_CONTINUE_ENTRY_NAME 105
#define IDC_CONTINUE_FILE_LABEL 106
#define IDC_CONTINUE_ENTRY_DETAILS 107
#define IDC_CONTINUE_QUESTION 108

#define IDI_ENGINE_QUESTION "QUESTION"

#endif
