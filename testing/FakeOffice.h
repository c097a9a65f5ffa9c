#pragma once
// A spreadsheet program that only collects the workbooks it is given,
// installed for the object's lifetime.
#include "reports_library/TZOfficeApp.h"
#include <QFileInfo>
#include <QRegularExpression>
#include <memory>

// Whether a written document's file is named ATitle.ASuffix, or so with the
// number a file gets beside an earlier one of that name.
inline bool IsDocumentNamed(const QString &APath, const QString &ATitle, const QString &ASuffix)
{
    const QRegularExpression name(QStringLiteral("^%1( \\(\\d+\\))?\\.%2$")
                                      .arg(QRegularExpression::escape(ATitle), QRegularExpression::escape(ASuffix)));
    return name.match(QFileInfo(APath).fileName()).hasMatch();
}

class TFakeOffice : public IZOfficeConnector
{
public:
    class TApp : public TZOfficeApp
    {
    public:
        using TZOfficeApp::TZOfficeApp;
        void SetVisible(bool) override {}
    };

    TFakeOffice() { FPrevious = ZSetOfficeConnector(this); }
    ~TFakeOffice() override { ZSetOfficeConnector(FPrevious); }

    TZOfficeApp *GetActiveObject(const QString &) override { return App.get(); }
    TZOfficeApp *CreateOleObject(const QString &progId) override
    {
        App = std::make_unique<TApp>(progId);
        return App.get();
    }

    std::unique_ptr<TApp> App;

private:
    IZOfficeConnector *FPrevious = nullptr;
};
