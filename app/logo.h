// The small logo shown on the main window: drawn once at first use, kept for the run.
#pragma once

#include <QPixmap>

QPixmap VORANTESmall();
