#include "help/help_windows.h"

void open_help(const QString&) {}
void close_help(const QString&) {}
