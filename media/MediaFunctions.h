// The list of every media-library function the program calls, grouped by library in binding order.
// Each row is X(library, function); the declaration comes from the installed FFmpeg headers, so the
// bound pointers are type-checked. Adding a call to the program means adding a row here.
#pragma once

// Expands to one X(avcodec, name) for each of its 46 rows, in the order written, and the caller
// decides what a row becomes by the X it passes in. Rows are joined with no separator, so X must
// expand to something complete on its own, such as a declaration that ends in a semicolon, not an
// item that needs commas between. Every row but the last ends in a backslash, so a row added after
// the final one needs a backslash on the row before it. These rows cover codec contexts and
// parameters, encoder and decoder lookup, send and receive pairs, subtitles, packets and bitstream
// filters.
#define CLIPVANE_AVCODEC_FUNCTIONS(X)                                                              \
  X(avcodec, avcodec_version)                                                                      \
  X(avcodec, avcodec_alloc_context3)                                                               \
  X(avcodec, avcodec_free_context)                                                                 \
  X(avcodec, avcodec_get_class)                                                                    \
  X(avcodec, avcodec_parameters_alloc)                                                             \
  X(avcodec, avcodec_parameters_free)                                                              \
  X(avcodec, avcodec_parameters_copy)                                                              \
  X(avcodec, avcodec_parameters_to_context)                                                        \
  X(avcodec, avcodec_parameters_from_context)                                                      \
  X(avcodec, avcodec_find_encoder)                                                                 \
  X(avcodec, avcodec_find_decoder)                                                                 \
  X(avcodec, avcodec_find_encoder_by_name)                                                         \
  X(avcodec, avcodec_find_decoder_by_name)                                                         \
  X(avcodec, avcodec_get_name)                                                                     \
  X(avcodec, avcodec_descriptor_get)                                                               \
  X(avcodec, av_codec_iterate)                                                                     \
  X(avcodec, av_codec_is_encoder)                                                                  \
  X(avcodec, av_codec_is_decoder)                                                                  \
  X(avcodec, avcodec_open2)                                                                        \
  X(avcodec, avcodec_is_open)                                                                      \
  X(avcodec, avcodec_send_packet)                                                                  \
  X(avcodec, avcodec_receive_frame)                                                                \
  X(avcodec, avcodec_send_frame)                                                                   \
  X(avcodec, avcodec_receive_packet)                                                               \
  X(avcodec, avcodec_flush_buffers)                                                                \
  X(avcodec, avcodec_decode_subtitle2)                                                             \
  X(avcodec, avcodec_encode_subtitle)                                                              \
  X(avcodec, avsubtitle_free)                                                                      \
  X(avcodec, avcodec_string)                                                                       \
  X(avcodec, av_get_audio_frame_duration2)                                                         \
  X(avcodec, av_packet_alloc)                                                                      \
  X(avcodec, av_packet_free)                                                                       \
  X(avcodec, av_packet_ref)                                                                        \
  X(avcodec, av_packet_unref)                                                                      \
  X(avcodec, av_packet_move_ref)                                                                   \
  X(avcodec, av_packet_rescale_ts)                                                                 \
  X(avcodec, av_packet_get_side_data)                                                              \
  X(avcodec, av_new_packet)                                                                        \
  X(avcodec, av_shrink_packet)                                                                     \
  X(avcodec, av_bsf_get_by_name)                                                                   \
  X(avcodec, av_bsf_alloc)                                                                         \
  X(avcodec, av_bsf_init)                                                                          \
  X(avcodec, av_bsf_send_packet)                                                                   \
  X(avcodec, av_bsf_receive_packet)                                                                \
  X(avcodec, av_bsf_free)                                                                          \
  X(avcodec, av_bsf_list_parse_str)

// The 42 avformat rows cover containers and the bytes under them. They open, probe and read
// inputs, create output contexts and streams, and write headers, packets and trailers. The avio
// calls open, seek, write and flush the byte stream, including dynamic in-memory buffers. A row
// names a function and nothing more: its parameters and return type are not repeated here. Both
// arguments reach X as bare tokens, so an X that needs the library's or the function's name as
// text has to stringize it with #.
#define CLIPVANE_AVFORMAT_FUNCTIONS(X)                                                             \
  X(avformat, avformat_version)                                                                    \
  X(avformat, avformat_alloc_context)                                                              \
  X(avformat, avformat_free_context)                                                               \
  X(avformat, avformat_alloc_output_context2)                                                      \
  X(avformat, avformat_get_class)                                                                  \
  X(avformat, avformat_open_input)                                                                 \
  X(avformat, avformat_close_input)                                                                \
  X(avformat, avformat_find_stream_info)                                                           \
  X(avformat, avformat_new_stream)                                                                 \
  X(avformat, avformat_query_codec)                                                                \
  X(avformat, avformat_write_header)                                                               \
  X(avformat, av_stream_new_side_data)                                                             \
  X(avformat, av_write_trailer)                                                                    \
  X(avformat, av_interleaved_write_frame)                                                          \
  X(avformat, av_write_frame)                                                                      \
  X(avformat, av_read_frame)                                                                       \
  X(avformat, av_seek_frame)                                                                       \
  X(avformat, av_find_input_format)                                                                \
  X(avformat, av_probe_input_buffer2)                                                              \
  X(avformat, av_guess_format)                                                                     \
  X(avformat, av_guess_codec)                                                                      \
  X(avformat, av_guess_frame_rate)                                                                 \
  X(avformat, avformat_index_get_entries_count)                                                    \
  X(avformat, avformat_index_get_entry)                                                            \
  X(avformat, av_muxer_iterate)                                                                    \
  X(avformat, av_demuxer_iterate)                                                                  \
  X(avformat, av_filename_number_test)                                                             \
  X(avformat, av_codec_get_id)                                                                     \
  X(avformat, av_codec_get_tag)                                                                    \
  X(avformat, av_dump_format)                                                                      \
  X(avformat, av_sdp_create)                                                                       \
  X(avformat, av_pkt_dump_log2)                                                                    \
  X(avformat, av_stream_get_end_pts)                                                               \
  X(avformat, avio_open)                                                                           \
  X(avformat, avio_open2)                                                                          \
  X(avformat, avio_closep)                                                                         \
  X(avformat, avio_seek)                                                                           \
  X(avformat, avio_write)                                                                          \
  X(avformat, avio_size)                                                                           \
  X(avformat, avio_flush)                                                                          \
  X(avformat, avio_open_dyn_buf)                                                                   \
  X(avformat, avio_close_dyn_buf)

// The largest group has 92 avutil rows: logging, memory and strings, rational and timestamp
// arithmetic, clock and parsing helpers, pixel and sample formats, options, dictionaries, frames,
// images, audio FIFOs, channel layouts and buffer pools. fuzz::BindLibrariesQuietly reaches the
// av_log_set_level row through av:: to silence the log, and it makes that call only after
// BindAllLibraries has returned true. The sample box hook includes libavutil/pixfmt.h only for its
// pixel-format constants and calls none of these functions.
#define CLIPVANE_AVUTIL_FUNCTIONS(X)                                                               \
  X(avutil, avutil_version)                                                                        \
  X(avutil, av_log)                                                                                \
  X(avutil, av_vlog)                                                                               \
  X(avutil, av_log_set_callback)                                                                   \
  X(avutil, av_log_default_callback)                                                               \
  X(avutil, av_log_get_level)                                                                      \
  X(avutil, av_log_set_level)                                                                      \
  X(avutil, av_log_format_line2)                                                                   \
  X(avutil, av_strerror)                                                                           \
  X(avutil, av_malloc)                                                                             \
  X(avutil, av_mallocz)                                                                            \
  X(avutil, av_realloc)                                                                            \
  X(avutil, av_free)                                                                               \
  X(avutil, av_freep)                                                                              \
  X(avutil, av_strdup)                                                                             \
  X(avutil, av_memdup)                                                                             \
  X(avutil, av_fast_realloc)                                                                       \
  X(avutil, av_strlcpy)                                                                            \
  X(avutil, av_strstart)                                                                           \
  X(avutil, av_reduce)                                                                             \
  X(avutil, av_gcd)                                                                                \
  X(avutil, av_d2q)                                                                                \
  X(avutil, av_rescale)                                                                            \
  X(avutil, av_rescale_rnd)                                                                        \
  X(avutil, av_rescale_q)                                                                          \
  X(avutil, av_rescale_q_rnd)                                                                      \
  X(avutil, av_compare_ts)                                                                         \
  X(avutil, av_gettime)                                                                            \
  X(avutil, av_gettime_relative)                                                                   \
  X(avutil, av_usleep)                                                                             \
  X(avutil, av_parse_time)                                                                         \
  X(avutil, av_parse_video_rate)                                                                   \
  X(avutil, av_parse_video_size)                                                                   \
  X(avutil, av_get_media_type_string)                                                              \
  X(avutil, av_get_picture_type_char)                                                              \
  X(avutil, av_get_pix_fmt)                                                                        \
  X(avutil, av_get_pix_fmt_name)                                                                   \
  X(avutil, av_get_pix_fmt_string)                                                                 \
  X(avutil, av_pix_fmt_desc_get)                                                                   \
  X(avutil, av_pix_fmt_desc_next)                                                                  \
  X(avutil, av_pix_fmt_desc_get_id)                                                                \
  X(avutil, av_get_sample_fmt)                                                                     \
  X(avutil, av_get_sample_fmt_name)                                                                \
  X(avutil, av_get_sample_fmt_string)                                                              \
  X(avutil, av_get_bytes_per_sample)                                                               \
  X(avutil, av_sample_fmt_is_planar)                                                               \
  X(avutil, av_samples_get_buffer_size)                                                            \
  X(avutil, av_samples_alloc)                                                                      \
  X(avutil, av_samples_copy)                                                                       \
  X(avutil, av_samples_fill_arrays)                                                                \
  X(avutil, av_samples_set_silence)                                                                \
  X(avutil, av_opt_find)                                                                           \
  X(avutil, av_opt_set)                                                                            \
  X(avutil, av_opt_set_int)                                                                        \
  X(avutil, av_opt_get)                                                                            \
  X(avutil, av_opt_get_int)                                                                        \
  X(avutil, av_opt_next)                                                                           \
  X(avutil, av_dict_set)                                                                           \
  X(avutil, av_dict_get)                                                                           \
  X(avutil, av_dict_copy)                                                                          \
  X(avutil, av_dict_count)                                                                         \
  X(avutil, av_dict_free)                                                                          \
  X(avutil, av_frame_alloc)                                                                        \
  X(avutil, av_frame_free)                                                                         \
  X(avutil, av_frame_unref)                                                                        \
  X(avutil, av_frame_ref)                                                                          \
  X(avutil, av_frame_move_ref)                                                                     \
  X(avutil, av_frame_get_buffer)                                                                   \
  X(avutil, av_frame_make_writable)                                                                \
  X(avutil, av_image_alloc)                                                                        \
  X(avutil, av_image_get_buffer_size)                                                              \
  X(avutil, av_image_fill_arrays)                                                                  \
  X(avutil, av_image_fill_linesizes)                                                               \
  X(avutil, av_image_fill_max_pixsteps)                                                            \
  X(avutil, av_image_copy)                                                                         \
  X(avutil, av_audio_fifo_alloc)                                                                   \
  X(avutil, av_audio_fifo_free)                                                                    \
  X(avutil, av_audio_fifo_write)                                                                   \
  X(avutil, av_audio_fifo_read)                                                                    \
  X(avutil, av_audio_fifo_size)                                                                    \
  X(avutil, av_audio_fifo_drain)                                                                   \
  X(avutil, av_channel_layout_default)                                                             \
  X(avutil, av_channel_layout_copy)                                                                \
  X(avutil, av_channel_layout_compare)                                                             \
  X(avutil, av_channel_layout_uninit)                                                              \
  X(avutil, av_channel_layout_describe)                                                            \
  X(avutil, av_buffer_ref)                                                                         \
  X(avutil, av_buffer_unref)                                                                       \
  X(avutil, av_buffer_pool_init)                                                                   \
  X(avutil, av_buffer_pool_get)                                                                    \
  X(avutil, av_buffer_pool_uninit)                                                                 \
  X(avutil, av_frame_is_writable)

// Nine swscale rows handle picture scaling and pixel-format conversion: making a context, reusing
// a cached one, checking supported input and output formats, scaling and freeing. Like every
// group, this one starts with its library's version function. The order of rows within a group
// only decides the order in which X is applied to them. A function listed twice would get X
// applied twice, and an X that defines something per row would turn that into a redefinition.
#define CLIPVANE_SWSCALE_FUNCTIONS(X)                                                              \
  X(swscale, swscale_version)                                                                      \
  X(swscale, sws_alloc_context)                                                                    \
  X(swscale, sws_get_class)                                                                        \
  X(swscale, sws_getContext)                                                                       \
  X(swscale, sws_getCachedContext)                                                                 \
  X(swscale, sws_isSupportedInput)                                                                 \
  X(swscale, sws_isSupportedOutput)                                                                \
  X(swscale, sws_freeContext)                                                                      \
  X(swscale, sws_scale)

// Nine swresample rows handle audio resampling. swr_alloc_set_opts2 builds the context from
// channel layouts and formats, and swr_init and swr_free bracket its use. swr_convert moves the
// samples, while swr_get_out_samples and swr_get_delay tell how many are or will be pending.
// swr_set_compensation and swr_set_matrix adjust drift and channel mixing on a context before or
// during conversion.
#define CLIPVANE_SWRESAMPLE_FUNCTIONS(X)                                                           \
  X(swresample, swresample_version)                                                                \
  X(swresample, swr_alloc_set_opts2)                                                               \
  X(swresample, swr_init)                                                                          \
  X(swresample, swr_free)                                                                          \
  X(swresample, swr_convert)                                                                       \
  X(swresample, swr_set_compensation)                                                              \
  X(swresample, swr_set_matrix)                                                                    \
  X(swresample, swr_get_out_samples)                                                               \
  X(swresample, swr_get_delay)

// Nine avfilter rows are enough to build and run a filter graph by hand: find a filter by name,
// allocate a graph, create filter instances in it, link them and configure the graph. Then frames
// are pushed into a buffer source and pulled from a buffer sink. This is the last group, so its
// final row carries no backslash, and a group added after it needs one here.
#define CLIPVANE_AVFILTER_FUNCTIONS(X)                                                             \
  X(avfilter, avfilter_version)                                                                    \
  X(avfilter, avfilter_get_by_name)                                                                \
  X(avfilter, avfilter_graph_alloc)                                                                \
  X(avfilter, avfilter_graph_free)                                                                 \
  X(avfilter, avfilter_graph_create_filter)                                                        \
  X(avfilter, avfilter_link)                                                                       \
  X(avfilter, avfilter_graph_config)                                                               \
  X(avfilter, av_buffersrc_add_frame_flags)                                                        \
  X(avfilter, av_buffersink_get_frame)

// Expands all six groups back to back, 207 rows, in the order avcodec, avformat, avutil, swscale,
// swresample, avfilter, and applies the same X to each. A user that treats one library on its own
// can pass X to that library's group macro instead. The group names are expanded only when this
// macro is used, so the order of the #defines above does not matter, only the order of the six
// lines here. Each group line but the last needs its trailing backslash.
#define CLIPVANE_MEDIA_FUNCTIONS(X)                                                                \
  CLIPVANE_AVCODEC_FUNCTIONS(X)                                                                    \
  CLIPVANE_AVFORMAT_FUNCTIONS(X)                                                                   \
  CLIPVANE_AVUTIL_FUNCTIONS(X)                                                                     \
  CLIPVANE_SWSCALE_FUNCTIONS(X)                                                                    \
  CLIPVANE_SWRESAMPLE_FUNCTIONS(X)                                                                 \
  CLIPVANE_AVFILTER_FUNCTIONS(X)
