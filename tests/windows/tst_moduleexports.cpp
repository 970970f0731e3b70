// The module's exports in a DLL, as the host finds them: both names, one function, nothing else; the
// object it returns crosses the boundary whole.
#include "livetoolmodule.h"
#include "plaintest.h"

#include <windows.h>

#include <algorithm>

namespace {

HMODULE module() {
    static const HMODULE loaded = ::LoadLibraryW(L"standinmodule.dll");
    PT_CHECK(loaded != nullptr);
    return loaded;
}

// GetProcAddress gives a generic function pointer; the factory's type is the host's to know.
LiveToolFactory factory(const char* name) {
    return reinterpret_cast<LiveToolFactory>(reinterpret_cast<void*>(::GetProcAddress(module(), name)));
}

// The names in the DLL's export directory, read from its image in memory.
std::vector<std::string> exportedNames(HMODULE dll) {
    const auto base = reinterpret_cast<const unsigned char*>(dll);
    const auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& entry = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    const auto directory = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + entry.VirtualAddress);
    const auto names = reinterpret_cast<const DWORD*>(base + directory->AddressOfNames);
    std::vector<std::string> out;
    for (DWORD i = 0; i < directory->NumberOfNames; ++i)
        out.emplace_back(reinterpret_cast<const char*>(base + names[i]));
    std::sort(out.begin(), out.end());
    return out;
}

void bothNamesAreOneFunction() {
    const LiveToolFactory create = factory("CreateInstance");
    const LiveToolFactory dllCreate = factory("DllCreateInstance");
    PT_CHECK(create != nullptr && dllCreate != nullptr);
    PT_CHECK(create == dllCreate);
}

void nothingElseIsExported() {
    PT_CHECK((exportedNames(module()) == std::vector<std::string>{"CreateInstance", "DllCreateInstance"}));
}

void objectCrossesTheBoundaryWhole() {
    const LiveToolFactory create = factory("DllCreateInstance");
    PT_CHECK(create != nullptr);
    std::shared_ptr<ILiveToolObject> object = create();
    PT_CHECK(object != nullptr && object.use_count() == 1);
    PT_CHECK(object->queryObject(1) == nullptr);
    object.reset();
}

} // namespace

int main() {
    return plaintest::runAll({
        {"bothNamesAreOneFunction", bothNamesAreOneFunction},
        {"nothingElseIsExported", nothingElseIsExported},
        {"objectCrossesTheBoundaryWhole", objectCrossesTheBoundaryWhole},
    });
}
