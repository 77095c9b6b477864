// The small logo shown on the main window and the uninstaller: drawn once at first use, kept for the run.
#pragma once

#include <QPixmap>

QPixmap VORANTESmall();
