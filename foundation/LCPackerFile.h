// Root packer over a file object: the file holds u32 L and the L content bytes. A save is written as
// a new version of the file that replaces the old one only when the block is complete and nothing
// failed; otherwise the old file stays as it was.
#pragma once

#include "foundation/LCPacker.h"

class LCFileIO;

class LCPackerFile : public LCPacker {
public:
    // The caller constructs, names and owns the file object (read access for loading; write access,
    // and create when missing, for saving); the packer opens and closes it.
    explicit LCPackerFile(LCFileIO* file);
    // Closes the file; an unfinished save is dropped. Never throws.
    ~LCPackerFile() override;

    void BeginSave(DWORD size) override;
    void BeginLoad() override;

    LCFileIO* GetFile() const { return m_pFile; }

protected:
    void OnSaveBlock(const void* data, DWORD n) override;
    void OnLoadBlock(void* data, DWORD n) override;
    void OnSaveComplete() override;
    void OnLoadComplete() override;

private:
    [[noreturn]] void RaiseFileError(const char* title, const std::string& desc, DWORD code, bool withSize,
                                     DWORD size);
    [[noreturn]] void RaiseTransferError(bool save, DWORD n, DWORD code, const std::string& desc);
    void DropSave();

    LCFileIO* m_pFile;
    bool m_bSaveOpen = false;  // a save session is open and not yet put in place
};
