// A buffered byte sink: the filter's output and its diagnostics go through
// one of these, either into a stdio stream or, for in-process runs, into a
// string.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace tavrelin {

class OutputBuffer {
public:
    // Writes into `file` whenever the buffer fills and on flush().
    explicit OutputBuffer(std::FILE* file) : file_(file), capacity_(stream_capacity) {}
    // Collects everything written; read it with collected().
    OutputBuffer() : capacity_(collect_capacity) {}
    OutputBuffer(const OutputBuffer&) = delete;
    OutputBuffer& operator=(const OutputBuffer&) = delete;
    ~OutputBuffer() { flush(); }

    void put(char c)
    {
        if (used_ == capacity_) flush();
        data_[used_++] = c;
    }

    void write(std::string_view text)
    {
        if (text.size() > capacity_ - used_) {
            flush();
            if (text.size() > capacity_) {
                emit(text);
                return;
            }
        }
        text.copy(data_.get() + used_, text.size());
        used_ += text.size();
    }

    void write(const char* text, std::size_t size) { write(std::string_view(text, size)); }

    // Room for `size` bytes (at most the buffer's size) to be filled in
    // place and handed back with commit().
    char* claim(std::size_t size)
    {
        if (size > capacity_ - used_) flush();
        return data_.get() + used_;
    }
    void commit(const char* end) { used_ = static_cast<std::size_t>(end - data_.get()); }

    // Hands everything buffered to the stream (or the collected text).
    void flush();

    // flush(), then flushes the stdio stream itself.
    void flush_stream();

    // True once a write to the stream has failed.
    bool failed() const { return failed_; }

    // Everything written so far, for a buffer without a stream.
    const std::string& collected()
    {
        flush();
        return collected_;
    }

private:
    void emit(std::string_view text);

    std::FILE* file_ = nullptr;
    std::string collected_;
    // Large for a stream, so that output to a file goes in few writes: each
    // one costs the system far more than its bytes. Smaller for collected
    // text, which in-process runs make a buffer for each time.
    static constexpr std::size_t stream_capacity = std::size_t{1} << 20;
    static constexpr std::size_t collect_capacity = std::size_t{1} << 16;
    std::size_t capacity_;
    std::unique_ptr<char[]> data_ = std::make_unique_for_overwrite<char[]>(capacity_);
    std::size_t used_ = 0;
    bool failed_ = false;
};

}  // namespace tavrelin
