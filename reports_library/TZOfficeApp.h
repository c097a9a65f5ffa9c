#pragma once
// What a report is loaded into. On this desktop a load writes its
// documents (workbooks, text documents) and names them here; making the
// application visible opens them with the desktop's program for their type,
// or says where they were saved (ZShowWrittenDocument).
#include <QObject>
#include <QStringList>
#include <QVariant>

class TZOfficeApp : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
public:
    explicit TZOfficeApp(const QString &progId, QObject *parent = nullptr);

    QString ProgID() const { return FProgID; }
    bool Visible() const { return FVisible; }
    // Shows every document not shown yet.
    virtual void SetVisible(bool visible);
    void AddDocument(const QString &fileName);
    QStringList Documents() const { return FDocuments; }

private:
    QString FProgID;
    bool FVisible = false;
    QStringList FDocuments;
    int FShown = 0;
};

// How a load reaches the application: the running instance and a new one.
class IZOfficeConnector
{
public:
    virtual ~IZOfficeConnector();
    // The running instance, or nullptr when none runs.
    virtual TZOfficeApp *GetActiveObject(const QString &progId) = 0;
    virtual TZOfficeApp *CreateOleObject(const QString &progId) = 0;
};

// The application as the load procedures receive it. It travels as a plain
// QObject pointer, a type of Qt's own: a type of this library registered
// with Qt's type system would stay registered after the library is unloaded,
// and the next lookup of it, from the library loaded again elsewhere, would
// read freed memory.
QVariant ZOfficeAppVariant(TZOfficeApp *AApp);
// The application a load procedure was given; nullptr when none.
TZOfficeApp *ZOfficeAppOf(const QVariant &AApp);

// The connector in use; installing nullptr restores the desktop's own.
// Returns the previous one.
IZOfficeConnector *ZSetOfficeConnector(IZOfficeConnector *connector);
IZOfficeConnector *ZOfficeConnector();
