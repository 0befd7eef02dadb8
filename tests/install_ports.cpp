#include "install_fakes.h"

#include <boost/asio.hpp>

namespace install_testing {

namespace net = boost::asio;
using Tcp = net::ip::tcp;

struct PortReservation::Socket {
    net::io_context io;
    Tcp::acceptor acceptor{io};
};

PortReservation::PortReservation() : socket_(std::make_unique<Socket>()) {
    boost::system::error_code ec;
    socket_->acceptor.open(Tcp::v4(), ec);
    if (!ec) socket_->acceptor.bind(Tcp::endpoint(net::ip::make_address_v4("127.0.0.1"), 0), ec);
    if (ec) throw std::runtime_error("port reservation: " + ec.message());
    port_ = socket_->acceptor.local_endpoint().port();
}

PortReservation::~PortReservation() = default;

void PortReservation::release() {
    boost::system::error_code ignored;
    socket_->acceptor.close(ignored);
}

}  // namespace install_testing
