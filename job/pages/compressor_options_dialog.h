// The options dialog of a compressor: one drop-down list per setting the compressor offers.
// The dialog edits its own copy; applyTo hands the choices over when the user said OK.
#pragma once

#include <QDialog>
#include <QList>

#include "engine/codecs/compressor.h"

class QComboBox;

namespace moravel {

class CompressorOptionsDialog final : public QDialog {
  Q_OBJECT
 public:
  CompressorOptionsDialog(QWidget* owner, const QString& compressorName, const codecs::CompressorSettings& settings);

  // Writes the chosen entries into settings.
  void applyTo(codecs::CompressorSettings& settings) const;
  QList<QComboBox*> choiceBoxes() const { return boxes_; }

 private:
  QList<QComboBox*> boxes_;
};

}  // namespace moravel
