#pragma once
// What a step of a model or service came to: whether it was done, and the
// notes for the user in the order they arose (the reason of a refusal, or a
// notice about what the step did on its own). Models and services show
// nothing; the window that called them shows the notes with ZShowResult.
#include <QList>
#include <QString>
#include <optional>
#include <utility>

struct TZNote
{
    enum TKind { nkInfo, nkWarning, nkError };
    // How the window shows the note: in the program's message dialog, or in
    // the box with the fixed caption of its kind (a warning is always such a
    // box).
    enum TForm { nfDialog, nfBox };
    TKind Kind = nkInfo;
    QString Text;
    TForm Form = nfDialog;
    bool operator==(const TZNote &) const = default;
};

class TZResult
{
public:
    bool Ok = true;
    QList<TZNote> Notes;

    static TZResult Refused(const QString &AText, TZNote::TKind AKind = TZNote::nkError,
                            TZNote::TForm AForm = TZNote::nfDialog);
    // A done step that has something to tell.
    static TZResult Notice(const QString &AText, TZNote::TForm AForm = TZNote::nfDialog);
    // The next step after this one: its notes follow, its outcome counts.
    TZResult &Then(const TZResult &ANext);
    explicit operator bool() const { return Ok; }
};

// A result that carries a value when the step was done.
template <typename T>
class TZValueResult : public TZResult
{
public:
    TZValueResult(const TZResult &AResult) : TZResult(AResult) {}
    TZValueResult(T AValue) : FValue(std::move(AValue)) {}

    bool HasValue() const { return FValue.has_value(); }
    const T &Value() const { return FValue.value(); }

private:
    std::optional<T> FValue;
};

// A done step's value with a text beside it as a warning; a blank text
// adds no note.
template <typename T>
TZValueResult<T> ZWithWarning(T AValue, const QString &AText)
{
    TZValueResult<T> result(std::move(AValue));
    if (!AText.trimmed().isEmpty())
        result.Notes.append({TZNote::nkWarning, AText});
    return result;
}
