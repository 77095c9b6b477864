// Reading and driving a window's controls by name in table tests, and filling the settings lists.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// Adds a sheet or plate setting to the global lists, its lines prefixed with its name as in the defaults file.
void add_sheet(const QString& name, const QStringList& lines);
void add_plate(const QString& name, const QStringList& lines);

// The control a window has under a name, or nullptr.
using ControlFinder = std::function<QWidget*(const QString& name)>;

// A compact state: for a check box "+" / "-" (ticked), then "e" / "d" (enabled), then "v" / "h"
// (visible); for a field "e" / "d" and "0" when empty; "?" for no control.
QString control_state(QWidget* control);
// Checks "name=flags name=flags ..." (any subset of the flags, in any order); the mismatches,
// empty when all hold.
QString check_control_states(const ControlFinder& find, const QString& expected);
// Ticks ("name+") or unticks ("name-") check boxes in order, as a user would.
void click_boxes(const ControlFinder& find, const QString& clicks);
