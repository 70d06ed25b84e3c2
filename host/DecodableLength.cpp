#include "DecodableLength.h"

#include <FLAC/stream_decoder.h>

namespace
{
    juce::int64 countFlacFrames (const juce::File& file)
    {
        std::unique_ptr<FLAC__StreamDecoder, decltype (&FLAC__stream_decoder_delete)> decoder (FLAC__stream_decoder_new(),
                                                                                             &FLAC__stream_decoder_delete);
        juce::int64 numFrames = 0;

        const auto countFrames = [] (const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const[], void* count)
        {
            *static_cast<juce::int64*> (count) += frame->header.blocksize;
            return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
        };

        // Damage needs no answer here: what counts is what the decoder delivers.
        const auto ignoreError = [] (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {};

        if (decoder == nullptr
            || FLAC__stream_decoder_init_file (decoder.get(), file.getFullPathName().toRawUTF8(), countFrames, nullptr, ignoreError, &numFrames)
                   != FLAC__STREAM_DECODER_INIT_STATUS_OK)
            return 0;

        FLAC__stream_decoder_process_until_end_of_stream (decoder.get());
        FLAC__stream_decoder_finish (decoder.get());
        return numFrames;
    }
}

DecodableLength::DecodableLength (const juce::File& file, Codec codec)
{
    if (codec == Codec::flac)
        numFrames = countFlacFrames (file);
}
