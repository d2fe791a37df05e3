#pragma once
// Both preset folders read-only for as long as this lives, with the calling thread's right to
// override permissions dropped, so a delete really fails while the file stays (the tests may
// run as root).
#include <sys/stat.h>
#include "tests/processor/StateTestSupport.h"
#include "processor/PresetManager.h"

namespace EditorTest
{
class ScopedReadOnlyPresetFolders
{
public:
    explicit ScopedReadOnlyPresetFolders (const PresetManager& store)
        : folders { store.getPresetsFolder(), store.getPatternsFolder() }
    {
        for (const auto& folder : folders)
            ::chmod (folder.getFullPathName().toRawUTF8(), 0555);
        checks = std::make_unique<StateTestSupport::ScopedPermissionChecks>();
    }

    ~ScopedReadOnlyPresetFolders()
    {
        checks.reset();
        for (const auto& folder : folders)
            ::chmod (folder.getFullPathName().toRawUTF8(), 0755);
    }

    // False when the permissions cannot be made to bite: the test has nothing to check.
    bool bites() const  { return checks->isActive(); }

private:
    juce::File folders[2];
    std::unique_ptr<StateTestSupport::ScopedPermissionChecks> checks;

    JUCE_DECLARE_NON_COPYABLE (ScopedReadOnlyPresetFolders)
};
}
