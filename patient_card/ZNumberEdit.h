#pragma once
// The number fields of the card's editors: a one-line edit of limited
// length whose keys pass the decimal or whole-number filter and whose text,
// for a decimal with digit limits, never holds more digits before or after
// the "," than allowed (a change that would is undone at once).
#include <QLineEdit>

class TZNumberEdit : public QLineEdit
{
    Q_OBJECT
public:
    // AIntDigits and AFracDigits below 0: no digit limit.
    TZNumberEdit(int AMaxLength, bool AIsFloat, int AIntDigits = -1, int AFracDigits = -1, QWidget *AParent = nullptr);

    // The value as saved: 0 for an empty text.
    double AsFloat() const;
    qint32 AsInteger() const;

protected:
    void keyPressEvent(QKeyEvent *AEvent) override;

private:
    void CheckChange(const QString &AText);

    bool FIsFloat;
    int FIntDigits;
    int FFracDigits;
    QString FAccepted;
};

// A number as a mask of the "##.#" kind shows it: at most AFracDigits
// decimals without trailing zeros, no leading zero, "," as separator; 0
// gives the empty text.
QString ZFormatFloatMask(double AValue, int AFracDigits);
