#pragma once
// The office application that a report is loaded into. On this desktop the
// office suite stands for Excel and Word: a load writes its documents and
// names them here, and making the application visible opens them.
#include <QObject>
#include <QStringList>

class TZOfficeApp : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
public:
    explicit TZOfficeApp(const QString &progId, QObject *parent = nullptr);

    QString ProgID() const { return FProgID; }
    bool Visible() const { return FVisible; }
    // Opens every document not shown yet with the desktop's program.
    virtual void SetVisible(bool visible);
    void AddDocument(const QString &fileName);
    QStringList Documents() const { return FDocuments; }

private:
    QString FProgID;
    bool FVisible = false;
    QStringList FDocuments;
    int FShown = 0;
};

// How a load reaches the application: whether one is installed, the running
// instance and a new one.
class IZOfficeConnector
{
public:
    virtual ~IZOfficeConnector();
    virtual bool IsInstalled(const QString &progId) = 0;
    // The running instance, or nullptr when none runs.
    virtual TZOfficeApp *GetActiveObject(const QString &progId) = 0;
    virtual TZOfficeApp *CreateOleObject(const QString &progId) = 0;
};

// The connector in use; installing nullptr restores the desktop's own.
// Returns the previous one.
IZOfficeConnector *ZSetOfficeConnector(IZOfficeConnector *connector);
IZOfficeConnector *ZOfficeConnector();
