/*
 * Passes buffered bytes on to a stdio stream or a collecting string; the first failed write or
 * stream flush sets failed_, after which emit drops whatever is meant for the stream.
 */
#include "output_buffer.hpp"

namespace tavrelin {

void OutputBuffer::flush()
{
    if (used_ == 0) return;
    emit(std::string_view(data_.get(), used_));
    used_ = 0;
}

void OutputBuffer::flush_stream()
{
    flush();
    if (file_ != nullptr && !failed_ && std::fflush(file_) != 0) failed_ = true;
}

void OutputBuffer::emit(std::string_view text)
{
    if (file_ == nullptr) {
        collected_.append(text);
        return;
    }
    if (failed_) return;
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) failed_ = true;
}

}  // namespace tavrelin
