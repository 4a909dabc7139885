// Delivery and notification: FTP upload, e-mail reports, network messages
// and dial-up connections.
#pragma once
