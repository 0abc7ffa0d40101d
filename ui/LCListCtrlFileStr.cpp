/*
 * Keeps the rows of a report list in step with a set of text files and reads such sets back as
 * paths. Adding or deleting rows ends in SaveItemFiles, which renumbers the rows and rewrites the
 * count file, the row files and the list of their names. An empty m_strCountFile turns the files
 * off, and a negative m_nNumberColumn turns the numbering off.
 */
#include "ui/LCListCtrlFileStr.h"

#include <cerrno>

#include "foundation/LCExceptions.h"
#include "foundation/LCFileName.h"
#include "platform/Format.h"
#include "platform/LastError.h"
#include "platform/MessageBox.h"
#include "platform/PlatformFile.h"
#include "platform/SysErrorText.h"

IMPLEMENT_DYNAMIC(LCListCtrlFileStr, LCListCtrl)

namespace {
// Loads a text; a missing file reads as empty.
void LoadOrEmpty(LCFileStr& text, const std::string& path)
{
    try {
        text.Load(path);
    } catch (CFileException* e) {
        const LONG code = e->m_lOsError;
        if (code != static_cast<LONG>(ERROR_FILE_NOT_FOUND) && code != static_cast<LONG>(ERROR_PATH_NOT_FOUND))
            throw;
        // A handler that swallows an MFC exception has to delete it; the rethrown one above stays
        // alive for the next handler.
        e->Delete();
        text.DelAll();
    }
}
}  // namespace

std::string LCListCtrlFileStr::Folder() const
{
    const size_t name = LCFileName::GetFileName(m_strCountFile);
    return m_strCountFile.substr(0, name);
}

void LCListCtrlFileStr::OnInsertItem(const LCFileStr&, int) {}
void LCListCtrlFileStr::OnDeleteItem(const LCFileStr&, int) {}

void LCListCtrlFileStr::GetItemAsFileStr(LCFileStr& row, int item)
{
    if (item < 0 || item >= GetItemCount())
        LCThrowBoundException();
    row.DelAll();
    // Gives one line per header column, so line c belongs to column c.
    for (int c = 0; c < GetHeaderItemCount(); ++c)
        row.AddStr(CListCtrl::GetItemText(item, c));
}

int LCListCtrlFileStr::AddItem(const LCFileStr& row)
{
    const int n = GetItemCount();
    if (row.GetCount() == 0)
        LCThrowBoundException();
    InsertItem(n, row.GetStr(0));
    // Lines beyond the last column are ignored, and columns without a line get no text.
    for (DWORD i = 1; static_cast<int>(i) < GetHeaderItemCount() && i < row.GetCount(); ++i)
        SetItemText(n, static_cast<int>(i), row.GetStr(i));
    SaveItemFiles();
    // Called after the save, so the list already shows the running number while row still holds
    // the caller's lines.
    OnInsertItem(row, n);
    return n;
}

int LCListCtrlFileStr::DeleteSelectedItemsAndSave()
{
    LCFileStr row;
    // OnDeleteItem runs for the selected rows before the first deletion, while their indexes and
    // texts still hold.
    for (int i = GetFirstSelectedItem(); i >= 0; i = GetNextItem(i, LVNI_SELECTED)) {
        GetItemAsFileStr(row, i);
        OnDeleteItem(row, i);
    }
    const int deleted = DeleteSelectedItems();
    SaveItemFiles();
    return deleted;
}

void LCListCtrlFileStr::SaveItemFiles()
{
    const int n = GetItemCount();
    const bool keepFiles = !m_strCountFile.empty();
    const std::string folder = Folder();
    const std::string listPath = folder + m_strPrefix + m_strSuffix;
    if (keepFiles) {
        LCFileStr count;
        LoadOrEmpty(count, m_strCountFile);
        // The count goes into the second line; the first is kept as loaded, or added empty.
        while (count.GetCount() < 2)
            count.AddStr("");
        count.SetStr(1, StrFormat("%d", n));
        count.Save(m_strCountFile);

        LCFileStr list;
        LoadOrEmpty(list, listPath);
        // Old entries from index n on have no row any more: going from 5 rows to 3 removes the
        // files named at 3 and 4. This needs the old list, so it comes before the new one is
        // saved.
        for (DWORD i = static_cast<DWORD>(n); i < list.GetCount(); ++i) {
            const std::string name = list.GetStr(i);
            // Only plain names inside the folder are ever deleted.
            if (name.empty() || !LCFileName::IsPlainName(name))
                continue;
            if (!PlatformRemoveFile(folder + name) && GetLastError() != ERROR_FILE_NOT_FOUND) {
                const std::string text = "Файл не может быть удалён. Ошибка: " + SysErrorText(GetLastError());
                MessageBoxA(nullptr, text.c_str(), "Ошибка при работе с файлами", MB_ICONWARNING);
            }
        }
    }
    if (!keepFiles && m_nNumberColumn < 0)
        return;
    LCFileStr newList;
    LCFileStr row;
    for (int i = 0; i < n; ++i) {
        GetItemAsFileStr(row, i);
        if (m_nNumberColumn >= 0 && static_cast<DWORD>(m_nNumberColumn) < row.GetCount()) {
            const std::string number = StrFormat("%d", i + 1);
            SetItemText(i, m_nNumberColumn, number.c_str());
            // The row was read before numbering, so the number is set here too or the file would
            // hold the old one.
            row.SetStr(static_cast<DWORD>(m_nNumberColumn), number);
        }
        if (keepFiles) {
            // File names count from 0 while the visible number counts from 1: prefix P and suffix
            // .txt give P000.txt for row number 1.
            const std::string name = StrFormat("%s%03d%s", m_strPrefix.c_str(), i, m_strSuffix.c_str());
            row.Save(folder + name);
            newList.AddStr(name);
        }
    }
    if (keepFiles)
        newList.Save(listPath);
}

bool LCListCtrlFileStr::LoadItemFileList(LCFileStr& out, const std::string& templatePath)
{
    std::string path = templatePath;
    LCFileName::Normalize(path);
    const size_t nameAt = LCFileName::GetFileName(path);
    const std::string folder = path.substr(0, nameAt);
    std::string base;
    LCFileName::GetBaseName(path, base);
    const size_t extAt = LCFileName::GetExt(path);
    const std::string ext = extAt < path.size() ? path.substr(extAt) : std::string();
    // Base name Set with extension txt gives SetItm.txt in the template's folder.
    const std::string index = folder + base + "Itm." + ext;
    try {
        out.Load(index);
    } catch (CFileException* e) {
        if (e->m_lOsError != static_cast<LONG>(ERROR_FILE_NOT_FOUND)) {
            throw;
        }
        e->Delete();
        out.DelAll();
        SetLastError(0);
        return false;
    }
    // Empty lines go first, since joining them to the folder would turn them into entries without
    // a file name.
    out.DelEmptyStrs();
    for (DWORD i = 0; i < out.GetCount(); ++i) {
        if (folder.empty())
            continue;
        std::string full = folder;
        LCFileName::AppendPath(full, out.GetStr(i));
        out.SetStr(i, full);
    }
    return true;
}
