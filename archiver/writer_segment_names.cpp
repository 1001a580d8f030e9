#include "archiver/writer_segment_names.h"

#include <memory>

#include "archiver/archiver_root.h"

namespace {

// Borrows the container's naming: the rule lives in one place for reader and writer.
class TSegmentNamer : public TArchiverRoot {
public:
    TSegmentNamer(TCreateKey key, TComponent* owner) : TArchiverRoot(key, owner) {}
    std::string Name(const std::string& archiveName, uint16_t number) {
        SetFileName(archiveName);
        return SegmentFileName(number);
    }
};

}  // namespace

std::string WriterSegmentName(const std::string& archiveName, uint16_t number) {
    std::unique_ptr<TSegmentNamer> namer(TArchiverRoot::Create<TSegmentNamer>(nullptr));
    return namer->Name(archiveName, number);
}
