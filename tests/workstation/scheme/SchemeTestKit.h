// What the scheme tests share: a temporary folder, files as bytes, scheme files written from records.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/LCAppData.h"
#include "foundation/LCCompressorSHC.h"
#include "foundation/LCExceptions.h"
#include "platform/MessageBox.h"
#include "ui/LCGDIPen.h"
#include "workstation/scheme/PCScheme.h"
#include "workstation/scheme/SCSchemeFileDBT.h"

inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

inline bool StartsWith(const std::string& text, const std::string& head) { return text.rfind(head, 0) == 0; }

// True when the call throws the collections' bound error (which is thrown by pointer).
template <class F>
bool ThrowsBound(F&& f)
{
    try {
        f();
    } catch (LCBoundException* e) {
        e->Delete();
        return true;
    }
    return false;
}

inline COLORREF PenColour(const LCGDIPen* pen) { return pen ? pen->m_Brush.m_clrColor : 0xFFFFFFFFu; }

// A temporary folder that holds the scheme file of a test.
class SchemeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/vesk_scheme_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
        m_path = m_dir + "/Scheme.table";
    }
    void TearDown() override
    {
        const std::string cmd = "rm -rf '" + m_dir + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    // Saves the records as a scheme table stored with the compressor of the identity.
    void WriteScheme(const std::vector<SCSchemeRecord>& records, const GUID& id = LCCompressorSHC::ClassID)
    {
        SCSchemeFileDBT table;
        for (const SCSchemeRecord& r : records)
            table.AddSchemeRecord(r);
        WriteTable(table, id);
    }
    void WriteTable(LCDBTable& table, const GUID& id = LCCompressorSHC::ClassID)
    {
        LCAppDataCom com;
        com.SetFilePath(m_path);
        LCAppData data;
        ASSERT_EQ(data.SaveDBTableCompress(table, com, id), LCAPPDATA_OK) << data.GetLastErrorText();
    }

    std::string m_dir;
    std::string m_path;
};
