/*
 * Builds the confirmation window and ties its buttons to the removal. instance() keeps at most one
 * window: it constructs it, which lays out the widgets and sets the folder, and then runs
 * Event_Open, which fills in the texts and logo and so needs those widgets. Either button ends in
 * close(), which deletes the window, and the next instance() call makes a new one.
 */
#include "uninstaller/uninstall_window.h"
#include "uninstaller/uninstall.h"
#include "shared/logo.h"

#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QPushButton>

QPointer<uninstall> uninstall::instance_;

uninstall* uninstall::instance() {
  if (!instance_) {
    instance_ = new uninstall();
    instance_->Event_Open();
  }
  return instance_;
}

uninstall* uninstall::existing() { return instance_; }

uninstall::~uninstall() {
  if (instance_ == this) instance_ = nullptr;
}

uninstall::uninstall() : QDialog(nullptr) {
  // Closing schedules deletion, so pointers from instance() must not be kept past it; the window
  // has to be created with new.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::WindowMinimizeButtonHint);
  resize(600, 400);
  setMinimumSize(64, 64);

  Canvas1 = new QLabel(this);
  Canvas1->setGeometry(275, 22, 50, 50);
  Canvas1->setFocusPolicy(Qt::NoFocus);

  // Both lines of the question share one look and are centred in the 600-wide window: 80 + 440
  // leaves 80 on the right.
  auto make_question = [this](int top, const QString& text) {
    auto* label = new QLabel(text, this);
    label->setGeometry(80, top, 440, 33);
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font.setPointSize(20);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(255, 0, 0));
    label->setPalette(palette);
    return label;
  };
  Label1 = make_question(119, QStringLiteral("Are you sure you wish to delete"));
  Label2 = make_question(164, QString());

  auto make_button = [this](int left, const QString& caption) {
    auto* button = new QPushButton(caption, this);
    button->setGeometry(left, 221, 80, 44);
    // Buttons in a QDialog are auto-default unless told otherwise; turning it off keeps Enter from
    // pressing YES.
    button->setAutoDefault(false);
    QFont font = button->font();
    font.setBold(true);
    button->setFont(font);
    return button;
  };
  PushButton1 = make_button(314, QStringLiteral("YES"));
  PushButton2 = make_button(207, QStringLiteral("QUIT"));
  // Tab goes from YES to QUIT, although QUIT stands to the left (207 against 314).
  setTabOrder(PushButton1, PushButton2);
  connect(PushButton1, &QPushButton::clicked, this, [this] { PushButton1_Action(); });
  connect(PushButton2, &QPushButton::clicked, this, [this] { PushButton2_Action(); });

  folder = uninstaller::support_folder();
}

void uninstall::Event_Open() {
  actual_product_name = QLatin1String(uninstaller::product_name);
  Label2->setText(actual_product_name + QStringLiteral(" installation files ?"));
  Canvas1->setPixmap(VORANTESmall());
  setWindowTitle(actual_product_name + QStringLiteral(" Unistaller"));
}

void uninstall::PushButton1_Action() {
  // The result is not needed: uninstall_support has already told the user the outcome, and the
  // window closes either way.
  uninstaller::uninstall_support(folder);
  close();
}

void uninstall::PushButton2_Action() { close(); }
