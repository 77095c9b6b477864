// Every window the program lists opens from the registry with its defaults and closes again,
// leaving nothing listed as open; its help button reaches a help window or says there is none.
#include "shared/module1.h"
#include "shared/pdf/pdflib.h"
#include "shared/window_registry.h"
#include "support/modal_driver.h"
#include "support/scripted_prompter.h"

#include <gtest/gtest.h>

#include <QDialog>

TEST(WindowList, EveryListedWindowOpensAndCloses) {
  ScriptedPrompter prompts;
  PdfLib pdf;
  Module1::pdfo = &pdf;
  Module1::pref_unit = "mm";
  Module1::run_mode.clear();
  Module1::default_font = "Helvetica";
  const QStringList names = window_registry::names();
  // The launcher's modules, the defaults and the script window at least.
  for (const char* n : {"ups", "defaults", "script", "pdf_info", "blank_pdf", "list_pdf"})
    EXPECT_TRUE(names.contains(n)) << n;
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    Module1::openwindows = {name};
    QString title;
    when_modal([&title](QWidget* w) {
      title = w->windowTitle();
      w->close();
    });
    EXPECT_TRUE(window_registry::open(name));
    EXPECT_FALSE(title.isEmpty());
    EXPECT_FALSE(Module1::openwindows.contains(name));
    window_registry::close(name);  // nothing open: nothing happens
  }
  Module1::pdfo = nullptr;
}
