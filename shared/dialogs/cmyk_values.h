// Custom CMYK colour dialog: four ink percentages, each typed or set with a slider, with a rough
// preview. Opens from Module1::cmyk ("0 0 0 1" when empty) and gives the colour back there on OK.
#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

class cmyk_values : public QDialog {
  Q_OBJECT
public:
  // The one instance, built when none exists. Show it with exec(); it is discarded on closing.
  static cmyk_values* instance();

  QLabel* Label1;
  QLineEdit* cyan;
  QSlider* cyan_slider;
  QLabel* Label2;
  QLineEdit* magenta;
  QSlider* magenta_slider;
  QLabel* Label3;
  QLineEdit* yellow;
  QSlider* yellow_slider;
  QLabel* Label4;
  QLineEdit* black;
  QSlider* black_slider;
  QPushButton* PushButton1;  // Cancel
  QPushButton* PushButton2;  // OK
  QFrame* color_box;
  QLabel* Label5;

  void Event_Open();
  void PushButton1_Action();
  void PushButton2_Action();
  void show_color();
  QColor preview_color() const;

  // The written form of one percentage: "0", "1" or ".25"; values outside 0 to 100 are held there.
  static QString cmyk_item(double percent);

protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  explicit cmyk_values(QWidget* parent = nullptr);
  void add_row(int row, QLabel*& label, const QString& caption, QLineEdit*& field, QSlider*& slider);
  bool opened_ = false;
};
