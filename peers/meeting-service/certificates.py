"""The stand-in's certificates, made with the openssl command in its state folder at first start and kept
there: a test CA, an RSA-2048 leaf it signs for localhost, 127.0.0.1 and ::1, and the trust bundle (the
system's CA file plus the test CA) that a client names in SSL_CERT_FILE. Keys are 0600; nothing of this is
committed."""

import os
import ssl
import subprocess

SYSTEM_CA_FILE = "/etc/ssl/certs/ca-certificates.crt"
LEAF_EXTENSIONS = """[leaf]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature, keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = DNS:localhost, IP:127.0.0.1, IP:::1
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
"""


class Certificates:
    """The paths of the files, made when missing."""

    def __init__(self, folder):
        self.ca_file = os.path.join(folder, "ca.pem")
        self.ca_key = os.path.join(folder, "ca.key")
        self.leaf_file = os.path.join(folder, "leaf.pem")
        self.leaf_key = os.path.join(folder, "leaf.key")
        self.trust_bundle = os.path.join(folder, "trust-bundle.pem")
        if not all(os.path.exists(path) for path in (self.ca_file, self.ca_key, self.leaf_file, self.leaf_key)):
            self._make(folder)
        if not os.path.exists(self.trust_bundle):
            self._write_bundle()

    def _make(self, folder):
        request = os.path.join(folder, "leaf.csr")
        extensions = os.path.join(folder, "leaf.cnf")
        with open(extensions, "w", encoding="ascii") as out:
            out.write(LEAF_EXTENSIONS)
        # Keys are created owner-only rather than narrowed afterwards.
        previous = os.umask(0o077)
        try:
            _openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", self.ca_key, "-out", self.ca_file,
                     "-days", "30", "-subj", "/CN=Meeting service stand-in test CA",
                     "-addext", "basicConstraints=critical,CA:TRUE",
                     "-addext", "keyUsage=critical,keyCertSign,cRLSign")
            _openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", self.leaf_key, "-out", request,
                     "-subj", "/CN=localhost")
            _openssl("x509", "-req", "-in", request, "-CA", self.ca_file, "-CAkey", self.ca_key, "-set_serial",
                     str(int.from_bytes(os.urandom(8), "big")), "-days", "30", "-sha256", "-extfile", extensions,
                     "-extensions", "leaf", "-out", self.leaf_file)
        finally:
            os.umask(previous)
        os.chmod(self.ca_key, 0o600)
        os.chmod(self.leaf_key, 0o600)
        os.remove(request)
        os.remove(extensions)

    def _write_bundle(self):
        system = ssl.get_default_verify_paths().cafile or SYSTEM_CA_FILE
        text = ""
        if os.path.exists(system):
            with open(system, encoding="utf-8") as source:
                text = source.read()
        with open(self.ca_file, encoding="ascii") as source:
            text += ("" if text.endswith("\n") or not text else "\n") + source.read()
        temporary = self.trust_bundle + ".tmp"
        with open(temporary, "w", encoding="utf-8") as out:
            out.write(text)
        os.replace(temporary, self.trust_bundle)


def _openssl(*arguments):
    subprocess.run(("openssl",) + arguments, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
