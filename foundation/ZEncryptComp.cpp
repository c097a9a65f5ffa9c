#include "foundation/ZEncryptComp.h"

#include "foundation/TZRc6RApi.h"

TZClientDataSet::TZClientDataSet(QObject *parent)
    : TClientDataSet(parent)
{
}

void TZClientDataSet::Load_ZEncrypt(TZRc6RApi *cipher, bool isEncryption)
{
    FZEncrypt = cipher;
    FIsEncryption = isEncryption;
}

void TZClientDataSet::Crypt(QByteArray &packet, TDirection direction)
{
    if (!FIsEncryption || packet.isEmpty())
        return;
    if (!FZEncrypt)
        throw EDatabaseError(QStringLiteral("Набору данных не задан шифр сеанса"));
    if (direction == TDirection::Encipher)
        FZEncrypt->Encrypt(packet);
    else
        FZEncrypt->Decrypt(packet);
    FZEncrypt->Restart();
}

QByteArray TZClientDataSet::DoGetRecords(qint32 maxRecords)
{
    QByteArray packet = TClientDataSet::DoGetRecords(maxRecords);
    Crypt(packet, TDirection::Decipher);
    return packet;
}

QVariant TZClientDataSet::GetEncryptedDelta()
{
    if (!Active())
        return {};
    QByteArray delta = Delta();
    Crypt(delta, TDirection::Encipher);
    return delta;
}
