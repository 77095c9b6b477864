// The size of a window's own area: the window without the Edit menu bar across its top.
#pragma once

#include "shared/menu_bar.h"

#include <QWidget>

inline int edit_menu_height(const QWidget* window) {
  const auto* bar = window->findChild<MenuBar1*>(QString(), Qt::FindDirectChildrenOnly);
  return bar ? bar->height_in_window() : 0;
}

inline QSize own_area(const QWidget* window) { return window->size() - QSize(0, edit_menu_height(window)); }
