#pragma once
// The client dataset of every data module: when its encryption flag is on,
// the data packets it fetches arrive enciphered with the session cipher and
// are deciphered before they are read, and the change packets it hands to
// the program's own server calls are enciphered. Each packet is enciphered
// or deciphered from the cipher's initial vector, which the server expects,
// and the cipher is restarted after it.
#include "platform/dataset/ClientDataSet.h"

class TZRc6RApi;

class TZClientDataSet : public TClientDataSet
{
    Q_OBJECT

public:
    explicit TZClientDataSet(QObject *parent = nullptr);

    // The session cipher (not owned; it outlives every dataset) and whether
    // to use it.
    void Load_ZEncrypt(TZRc6RApi *cipher, bool isEncryption);
    bool IsEncryption() const { return FIsEncryption; }
    void SetIsEncryption(bool on) { FIsEncryption = on; }

    // The change packet, enciphered when IsEncryption is set; null for a
    // closed dataset.
    QVariant GetEncryptedDelta();

    bool PacketsEnciphered() const override { return FIsEncryption; }

protected:
    void DecodeReceived(QByteArray &packet) override;

private:
    enum class TDirection { Encipher, Decipher };
    void Crypt(QByteArray &packet, TDirection direction);

    bool FIsEncryption = false;
    TZRc6RApi *FZEncrypt = nullptr;
};
