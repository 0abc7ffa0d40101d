// Root packer over a memory block: the block holds exactly one block of the stream (4 + L bytes).
#pragma once

#include "foundation/LCPacker.h"

class LCMem;

class LCPackerMem : public LCPacker {
public:
    // The caller owns the block; saving sets its size to 4 + L.
    explicit LCPackerMem(LCMem* mem);

    void BeginSave(DWORD size) override;
    void BeginLoad() override;

    LCMem* GetMem() const { return m_pMem; }
    DWORD GetPosition() const { return m_dwPosition; }

protected:
    void OnSaveBlock(const void* data, DWORD n) override;
    void OnLoadBlock(void* data, DWORD n) override;

private:
    [[noreturn]] void RaiseBlockError(const char* title, const std::string& desc, DWORD code);
    [[noreturn]] void RaiseTransferError(bool save, DWORD n, const char* desc);

    LCMem* m_pMem;
    DWORD m_dwPosition = 0;
};
