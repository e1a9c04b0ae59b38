/*
 * Builds a dialog with one labelled combo box per compressor setting, filled with that setting's
 * choices and showing its current one, and writes the chosen indices back by position. The boxes
 * keep the order of settings.items(), which applyTo relies on to pair box i with item i.
 */
#include "job/pages/compressor_options_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "job/desktop/messages.h"

namespace moravel {

CompressorOptionsDialog::CompressorOptionsDialog(QWidget* owner, const QString& compressorName,
                                                 const codecs::CompressorSettings& settings)
    : QDialog(owner) {
  setObjectName(QStringLiteral("CompressorOptions"));
  setWindowTitle(compressorName + QStringLiteral(" - ") + applicationTitle());
  setAccessibleName(windowTitle());
  auto* form = new QFormLayout;
  for (const codecs::CompressorSetting& setting : settings.items()) {
    auto* box = new QComboBox(this);
    for (const std::string& choice : setting.choices) box->addItem(QString::fromStdString(choice));
    box->setCurrentIndex(setting.current);
    box->setObjectName(QString::fromStdString(setting.name));
    box->setAccessibleName(QString::fromStdString(setting.name));
    form->addRow(QString::fromStdString(setting.name) + u':', box);
    boxes_.append(box);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
  setMinimumWidth(320);
}

void CompressorOptionsDialog::applyTo(codecs::CompressorSettings& settings) const {
  auto& items = settings.items();
  // Walking only the shorter of the two lists means settings with more or fewer items than the
  // dialog was built from are updated as far as they match and never indexed past their end.
  for (qsizetype i = 0; i < boxes_.size() && static_cast<std::size_t>(i) < items.size(); ++i) {
    items[static_cast<std::size_t>(i)].current = boxes_[i]->currentIndex();
  }
}

}  // namespace moravel
