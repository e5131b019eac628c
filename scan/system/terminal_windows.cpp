/*
 * Measures the console window on standard output in columns, 0 where there is none.
 */
#include "file_system.h"

#include <windows.h>

int terminal_width()
{
    CONSOLE_SCREEN_BUFFER_INFO console;
    if (GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &console) == 0)
        return 0;
    return console.srWindow.Right - console.srWindow.Left + 1;
}
