/*
 * Runs PackLoad or PackSave through a packer bound to a file; Complete comes last and is not
 * reached when either throws.
 */
#include "foundation/LCDBTable.h"

#include "foundation/LCFileIO.h"
#include "foundation/LCPackerFile.h"

void LCDBTable::PackLoadFile(const std::string& path)
{
    LCFileIOWin file(path, LCFILEIO_READ);
    LCPackerFile packer(&file);
    PackLoad(packer);
    packer.Complete();
}

void LCDBTable::PackSaveFile(const std::string& path)
{
    LCFileIOWin file(path, LCFILEIO_WRITE | LCFILEIO_OPENALWAYS);
    LCPackerFile packer(&file);
    PackSave(packer);
    packer.Complete();
}
