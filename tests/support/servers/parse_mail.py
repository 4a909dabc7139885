#!/usr/bin/python3
"""Reads a stored message with Python's own e-mail parser and prints JSON:
subject and sender decoded, the plain-text body, and every attachment with
its decoded file name and base64 content. Tests compare what a real reader
sees, not our own encoding.

  parse_mail.py FILE.eml"""
import base64
import email
import email.policy
import json
import sys

with open(sys.argv[1], "rb") as f:
    msg = email.message_from_binary_file(f, policy=email.policy.default)

out = {
    "subject": str(msg["Subject"]),
    "from_name": msg["From"].addresses[0].display_name,
    "from_address": msg["From"].addresses[0].addr_spec,
    "to": [a.addr_spec for a in msg["To"].addresses],
    "to_names": [a.display_name for a in msg["To"].addresses],
    "mailer": str(msg["X-Mailer"]),
    "defects": [str(d) for d in msg.defects],
    "body": "",
    "attachments": [],
}
for part in msg.walk():
    if part.is_multipart():
        continue
    if part.get_content_disposition() == "attachment":
        out["attachments"].append({
            "filename": part.get_filename(),
            "data": base64.b64encode(part.get_payload(decode=True)).decode(),
        })
    elif part.get_content_type() == "text/plain":
        out["body"] = part.get_content()
print(json.dumps(out))
