#pragma once
// The users data module: the users datasets of the current user object and
// the server's methods for accounts, districts of an account, the own
// options and the connected users. Secrets (full name, login, password)
// always go enciphered behind a prefix fetched anew for the call.
#include <QList>
#include <QObject>
#include <QString>
#include <memory>

class IAppServer;
class TClientDataSet;
class TZRc6RApi;
class TZSession;
class TZClientDataSet;
class TZDataList;

class T_dmUI : public QObject
{
    Q_OBJECT
public:
    // The datasets are bound to nothing yet; TZUserInfo binds them. With
    // encryption the packets travel with the session cipher.
    T_dmUI(TZRc6RApi &cipher, bool isEncryption, QObject *parent = nullptr);
    ~T_dmUI() override;

    TZClientDataSet *CDS_Users() const { return FCDS_Users.get(); }
    TZClientDataSet *CDS_User() const { return FCDS_User.get(); }
    TZClientDataSet *CDS_UserArea() const { return FCDS_UserArea.get(); }
    TZClientDataSet *CDS_UserOpt() const { return FCDS_UserOpt.get(); }

private:
    std::unique_ptr<TZClientDataSet> FCDS_Users;
    std::unique_ptr<TZClientDataSet> FCDS_User;
    std::unique_ptr<TZClientDataSet> FCDS_UserArea;
    std::unique_ptr<TZClientDataSet> FCDS_UserOpt;
};

// Result codes of the account methods beyond the common ones.
enum : qint32 {
    ZUser_Busy = 1,   // resources held by other users
    ZUser_Active = 4, // the user is working right now
};

// One account as the editor sends it.
struct TZUserAccount
{
    qint16 UserCD = -1;
    qint16 UType = 0;
    qint32 USysOpt = 0;
    QList<qint32> Areas; // empty: sent as an empty value
    QString UFIO;
    QString UName;
    QString Password; // empty: unchanged (only the prefix is sent)
};

// Every routine below returns the result code with the server's text.

// Creates the account (17); newCD receives its code.
qint32 ZUser_Add(const TZSession &session, const TZUserAccount &account, qint32 region, qint16 defaultMode,
                 bool replace, qint16 &newCD, QString &text);
// Changes the account (36).
qint32 ZUser_Save(const TZSession &session, const TZUserAccount &account, QString &text);
// Deletes the account (18).
qint32 ZUser_Delete(const TZSession &session, qint16 userCD, const QString &login, QString &text);
// The districts of an account (324, the districts dataset, 325): a single 0
// when the account has none (all districts). False when they could not be
// read; areas is then empty.
bool ZUserArea_Read(IAppServer *server, qint16 userCD, TClientDataSet *cdsUserArea, QList<qint32> &areas);
// The connected users (346), deciphered with the session cipher into list.
qint32 ZUsers_GetState(TZSession &session, TZDataList &list, QString &text);
// Closes a user's connection by its index, -1 all (376).
qint32 ZUser_Close(IAppServer *server, qint32 userIndex, const QString &message, QString &text);
