/*
 * Builds the About dialog: an icon, a bold title, two clickable text labels and an OK button,
 * stacked in a vertical layout that fixes the dialog's size. Clicking the first label opens the
 * website and the second a mail to support, both through OpenExternally; OK accepts the dialog.
 * The widgets keep fixed object names so they can be found by name.
 */
#include "AboutForm.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "AppConfig.h"
#include "ProgramFiles.h"

namespace {

QFrame* Rule(QWidget* parent) {
  auto* rule = new QFrame(parent);
  rule->setFrameShape(QFrame::HLine);
  rule->setFrameShadow(QFrame::Sunken);
  return rule;
}

// A blue, underlined text with a hand cursor that runs the handler when clicked.
QLabel* LinkLabel(QWidget* parent, const char* name, const QString& text) {
  // The href is only a target for linkActivated: the handlers ignore it and open their own
  // address. white-space:pre keeps the text's double space.
  const QString link = QString("<a href=\"#\" style=\"color:#0000ff; white-space:pre\">%1</a>");
  // The caption is escaped, so characters such as & or < show as written instead of being read as
  // markup.
  auto* label = new QLabel(link.arg(text.toHtmlEscaped()), parent);
  label->setObjectName(name);
  label->setTextFormat(Qt::RichText);
  label->setCursor(Qt::PointingHandCursor);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

}  // namespace

TFormAbout::TFormAbout(QWidget* mainWindow) : QDialog(mainWindow) {
  setObjectName("FormAbout");
  setWindowTitle("About");
  setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint);
  ApplySystemFont(*this);

  auto* icon = new QLabel(this);
  icon->setObjectName("Image1");
  // The dialog's window icon, scaled to 32 by 32.
  icon->setPixmap(windowIcon().pixmap(32, 32));
  icon->setAlignment(Qt::AlignCenter);
  auto* title = new QLabel("Clipvane 4.0", this);
  title->setObjectName("Label1");
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  title->setAlignment(Qt::AlignCenter);
  QLabel* label2 = LinkLabel(this, "Label2", "Visit Quillfen Website  for More Softwares ");
  QLabel* label3 = LinkLabel(this, "Label3", "Contact Support Department");
  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("SpeedButton1");
  ok->setFont(bold);
  ok->setDefault(true);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(icon);
  layout->addWidget(title);
  layout->addWidget(Rule(this));
  layout->addWidget(label2);
  layout->addWidget(label3);
  layout->addWidget(Rule(this));
  layout->addWidget(ok, 0, Qt::AlignCenter);
  // The dialog takes the layout's size hint and cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(label2, &QLabel::linkActivated, this, &TFormAbout::Label2Click);
  connect(label3, &QLabel::linkActivated, this, &TFormAbout::Label3Click);
  connect(ok, &QPushButton::clicked, this, &TFormAbout::SpeedButton1Click);
}

void TFormAbout::Label2Click() { OpenExternally(CLIPVANE_WEBSITE); }

void TFormAbout::Label3Click() { OpenExternally(QString("mailto:") + CLIPVANE_SUPPORT_MAIL); }

void TFormAbout::SpeedButton1Click() { accept(); }
