#include "DecodableLength.h"

#include <FLAC/stream_decoder.h>
#include <ogg/ogg.h>

// Leaves out the header's stdio callbacks, which this file does not use.
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <set>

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

    juce::int64 countVorbisFrames (const juce::File& file)
    {
        OggVorbis_File vorbis;

        if (ov_fopen (file.getFullPathName().toRawUTF8(), &vorbis) != 0)
            return 0;

        juce::int64 numFrames = 0;

        for (;;)
        {
            float** channels = nullptr;
            int section = 0;
            const auto numRead = ov_read_float (&vorbis, &channels, 4096, &section);

            // A hole (a page missing or damaged) delivers nothing; decoding goes on after it.
            if (numRead == OV_HOLE)
                continue;

            if (numRead <= 0)
                break;

            numFrames += numRead;
        }

        ov_clear (&vorbis);
        return numFrames;
    }

    // Whether every logical stream that begins in the Ogg file ends there too,
    // with a page that marks the end of its stream. Bytes that are no page
    // are passed over.
    bool endsEveryOggStream (const juce::File& file)
    {
        juce::FileInputStream in (file);

        if (! in.openedOk())
            return false;

        constexpr int chunkSize = 65536;
        ogg_sync_state sync;
        ogg_sync_init (&sync);
        std::set<int> open;

        for (;;)
        {
            ogg_page page;
            const auto result = ogg_sync_pageout (&sync, &page);

            if (result > 0)
            {
                if (ogg_page_bos (&page) != 0)
                    open.insert (ogg_page_serialno (&page));

                if (ogg_page_eos (&page) != 0)
                    open.erase (ogg_page_serialno (&page));
            }
            else if (result == 0)
            {
                auto* buffer = ogg_sync_buffer (&sync, chunkSize);
                const auto numRead = buffer != nullptr ? in.read (buffer, chunkSize) : 0;

                if (numRead <= 0)
                    break;

                ogg_sync_wrote (&sync, numRead);
            }
        }

        ogg_sync_clear (&sync);
        return open.empty();
    }
}

DecodableLength::DecodableLength (const juce::File& file, Codec codec)
{
    switch (codec)
    {
        case Codec::flac:
            numFrames = countFlacFrames (file);
            break;

        case Codec::oggVorbis:
            numFrames = countVorbisFrames (file);
            endsItsStreams = endsEveryOggStream (file);
            break;
    }
}
