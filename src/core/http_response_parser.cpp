#include "core/http_response_parser.h"

HttpResponseParser::HttpResponseParser(bool head_request) {
    http_parser_settings_init(&settings_);
    settings_.on_message_begin = on_message_begin;
    settings_.on_status = on_status;
    settings_.on_header_field = on_header_field;
    settings_.on_header_value = on_header_value;
    settings_.on_headers_complete = on_headers_complete;
    settings_.on_body = on_body;
    settings_.on_message_complete = on_message_complete;
    reset(head_request);
}

void HttpResponseParser::reset(bool head_request) {
    http_parser_init(&parser_, HTTP_RESPONSE);
    parser_.data = this;
    head_request_ = head_request;
    state_ = State::Incomplete;
    started_ = false;
    headers_complete_ = false;
    interim_ = false;
    in_value_ = false;
    new_field_ = true;
    status_ = 0;
    headers_.clear();
    content_length_ = -1;
    body_.clear();
    keep_alive_ = false;
    error_ = "";
}

qsizetype HttpResponseParser::feed(QByteArrayView data) {
    if (state_ != State::Incomplete || data.isEmpty()) {
        return 0;
    }
    started_ = true;
    const size_t taken = http_parser_execute(&parser_, &settings_, data.data(), size_t(data.size()));
    const http_errno code = HTTP_PARSER_ERRNO(&parser_);
    if (state_ == State::Incomplete && code != HPE_OK) {
        fail(http_errno_description(code));
    }
    return qsizetype(taken);
}

void HttpResponseParser::finish() {
    if (state_ != State::Incomplete) {
        return;
    }
    if (!started_) {
        fail("no reply");
        return;
    }
    // An empty read tells the parser the stream ended; only a body that runs
    // to the close of the connection completes here.
    http_parser_execute(&parser_, &settings_, nullptr, 0);
    if (state_ == State::Complete) {
        keep_alive_ = false;
    } else if (state_ == State::Incomplete) {
        fail("reply cut short");
    }
}

QByteArray HttpResponseParser::take_body() {
    QByteArray out;
    out.swap(body_);
    return out;
}

void HttpResponseParser::fail(const char *why) {
    if (state_ == State::Incomplete) {
        state_ = State::Failed;
        error_ = why;
    }
}

int HttpResponseParser::on_message_begin(http_parser *p) {
    HttpResponseParser *self = of(p);
    self->headers_.clear();
    self->in_value_ = false;
    self->new_field_ = true;
    self->status_ = 0;
    return 0;
}

int HttpResponseParser::on_status(http_parser *, const char *, size_t) { return 0; }

int HttpResponseParser::on_header_field(http_parser *p, const char *at, size_t length) {
    HttpResponseParser *self = of(p);
    // "Content-Length : 8" frames the body for the reader below but names
    // no header for anyone looking the header up: two views of one reply.
    // A name may come in several pieces; a blank in any of them is one in
    // the name, so the pieces need not be kept to tell.
    const QByteArrayView piece(at, qsizetype(length));
    if (piece.contains(' ') || piece.contains('\t')) {
        self->fail("blank in a header name");
        return -1;
    }
    if (!self->keep_headers_) {
        return 0;
    }
    if (self->in_value_ || self->new_field_) {
        self->headers_.emplaceBack();
        self->in_value_ = false;
        self->new_field_ = false;
    }
    self->headers_.last().first.append(piece);
    return 0;
}

int HttpResponseParser::on_header_value(http_parser *p, const char *at, size_t length) {
    HttpResponseParser *self = of(p);
    if (!self->keep_headers_) {
        return 0;
    }
    self->in_value_ = true;
    self->headers_.last().second.append(at, qsizetype(length));
    return 0;
}

int HttpResponseParser::on_headers_complete(http_parser *p) {
    HttpResponseParser *self = of(p);
    self->status_ = int(p->status_code);
    // A status is three digits; "HTTP/1.1 2" is no reply anyone sent.
    if (self->status_ < 100 || self->status_ > 999) {
        self->fail("malformed status");
        return -1;
    }
    if (self->status_ == 101) {
        // Nothing here asks for a protocol switch; a reply that does one is
        // not a reply to our request.
        self->fail("unexpected protocol switch");
        return -1;
    }
    if (self->status_ >= 100 && self->status_ < 200) {
        // An interim reply never has a body; the real one follows it.
        self->interim_ = true;
        return 1;
    }
    self->headers_complete_ = true;
    const bool bodiless = self->head_request_ || self->status_ == 204 || self->status_ == 304;
    if ((p->flags & F_CONTENTLENGTH) && !(p->flags & F_CHUNKED) && !bodiless) {
        self->content_length_ = qint64(p->content_length);
    }
    // Neither the answer to HEAD nor a 204 or 304 has a body, whatever
    // length or framing its headers name.
    return bodiless ? 1 : 0;
}

int HttpResponseParser::on_body(http_parser *p, const char *at, size_t length) {
    of(p)->body_.append(at, qsizetype(length));
    return 0;
}

int HttpResponseParser::on_message_complete(http_parser *p) {
    HttpResponseParser *self = of(p);
    if (self->interim_) {
        self->interim_ = false;
        self->headers_.clear();
        self->status_ = 0;
        return 0;
    }
    self->state_ = State::Complete;
    self->keep_alive_ = http_should_keep_alive(p) != 0;
    // Whatever follows the reply is not ours to read.
    http_parser_pause(p, 1);
    return 0;
}
